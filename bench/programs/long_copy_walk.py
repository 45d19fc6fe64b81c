# A text of 4,000,000 characters walked one character at a time with COPY.


def main():
    s = "abcdefghij"
    while len(s) < 4000000:
        s = s + s
    s = s[0:4000000]
    print(len(s))
    count = 0
    for i in range(1, 4000001):
        if s[i - 1:i] == "c":
            count = count + 1
    print(count)


main()
