# Real arithmetic on fractions: halves, quarters and eighths that stay exact.


def main():
    total = 0.0
    h = q = 0.0
    for i in range(1, 6000001):
        h = i * 0.5 + 0.25
        q = h / 2 - i / 4
        total = total + q * 8
    print(int(total))
    print(h)
    print(q)


main()
