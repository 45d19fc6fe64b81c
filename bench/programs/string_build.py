# Texts built by appending literals and the results of built-ins, then measured and cut.


def main():
    s = ""
    for i in range(1, 5000001):
        s = s + "ab"
    print(len(s))
    t = ""
    for i in range(1, 1500001):
        t = t + chr(65 + i % 26)
    print(len(t))
    print(t[0:6])


main()
