# A file of about 10 MB (its name is the first parameter) read with FOPEN and FGET, each
# line cut into fields with TOKEN and BETWEENSTR.
import sys


def between(text, first, last):
    begin = text.find(first)
    if begin < 0:
        return ""
    begin += len(first)
    end = text.find(last, begin)
    return "" if end < 0 else text[begin:end]


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as handle:
        lines = handle.read().split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    total = 0
    tagged = 0
    width = 0
    for line in lines:
        name, _, line = line.partition(",")
        amount, _, line = line.partition(",")
        total = total + int(amount)
        if between(line, "<", ">") == "urgent":
            tagged = tagged + 1
        width = width + len(name)
    print(len(lines))
    print(total)
    print(tagged)
    print(width)


main()
