# Texts of 2,000,000 characters compared and joined.


def main():
    a = "0123456789"
    while len(a) < 2000000:
        a = a + a
    a = a[0:2000000]
    b = a[0:1999999] + "x"
    same = 0
    less = 0
    total = 0
    for i in range(1, 301):
        if a == b:
            same = same + 1
        if a < b:
            less = less + 1
        c = a + b
        total = total + len(c)
    print(same)
    print(less)
    print(total)


main()
