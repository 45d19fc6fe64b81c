# A hash table filled with text keys, then read and tested.


def main():
    h = {}
    for i in range(1, 200001):
        h["k" + str(i)] = i
    total = 0
    for round in range(1, 9):
        for i in range(1, 200001):
            total = total + h["k" + str(i)]
    print(total)
    print(1 if "missing" in h else 0)


main()
