# Array elements written and read by index.


def main():
    a = [0] * 100000
    for i in range(0, 100000):
        a[i] = i * 2
    total = 0
    for round in range(1, 81):
        for i in range(0, 100000):
            total = total + a[i]
    print(total)


main()
