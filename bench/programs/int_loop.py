# Integer arithmetic in a for loop: a running sum and a running count of multiples.


def main():
    total = 0
    count = 0
    for i in range(1, 10000001):
        total = total + i
        count = count + i % 3
    print(total)
    print(count)


main()
