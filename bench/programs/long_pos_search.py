# A text of 4,000,000 characters searched with POS from a moving offset: each search looks
# at the window of 300 characters after the previous find.


def main():
    part = "lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor"
    s = ""
    for i in range(1, 50001):
        line = part + "<" + str(i % 97) + ">"
        s = s + line
    print(len(s))
    offset = 1
    found = 0
    total = 0
    while True:
        at = s[offset - 1:offset - 1 + 300].find("<") + 1
        if at > 0:
            offset = offset + at
            found = found + 1
            total = total + s[offset - 1:offset - 1 + 10].find(">") + 1
        if at == 0:
            break
    print(found)
    print(total)


main()
