# A text built by appending, then read back in pieces.


def main():
    s = ""
    for i in range(1, 10000001):
        s = s + "ab"
    print(len(s))
    t = ""
    for i in range(1, 500001):
        t = t + s[i - 1:i]
    print(len(t))
    print(t[0:6])


main()
