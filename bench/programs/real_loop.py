# Real arithmetic: products, quotients and differences of fractions that stay exact.


def main():
    x = 0.0
    y = 1.0
    for i in range(1, 6000001):
        x = x + i * 0.5 - i / 4
        y = y * 1.5 / 1.5
    print(int(x))
    print(int(y))


main()
