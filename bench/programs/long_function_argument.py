# A text of 4,000,000 characters handed to a user function 100,000 times; the function
# only reads it.


def char_at(text, at):
    return text[at - 1:at]


def main():
    s = "abcdefghij"
    while len(s) < 4000000:
        s = s + s
    count = 0
    for i in range(1, 100001):
        if char_at(s, i * 7) == "d":
            count = count + 1
    print(count)


main()
