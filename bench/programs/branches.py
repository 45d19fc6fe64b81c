# IF and SELECT deciding in a loop.


def main():
    a = 0
    b = 0
    c = 0
    for i in range(1, 6000001):
        if i % 2 == 0:
            a = a + 1
        else:
            b = b + 1
        m = i % 5
        if m == 0:
            c = c + 3
        elif m == 1 or m == 2:
            c = c + 1
        else:
            c = c - 1
    print(a)
    print(b)
    print(c)


main()
