"""A small reader of raw Deflate streams for the tests: it decodes every
block and gives the block types and the (length, distance) of each match,
so that a test can see which matches an encoder used. It checks nothing
itself; the bytes are checked against zlib's inflate."""

LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59,
               67, 83, 99, 115, 131, 163, 195, 227, 258]
LENGTH_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
DISTANCE_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513,
                 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]
DISTANCE_EXTRA = [0, 0, 0, 0] + [n for n in range(1, 14) for _ in (0, 1)]
LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]


class Bits:
    def __init__(self, data):
        self.data = data
        self.place = 0

    def take(self, count):
        value = 0
        for i in range(count):
            value |= ((self.data[self.place >> 3] >> (self.place & 7)) & 1) << i
            self.place += 1
        return value


def canonical(lengths):
    """{(length, code): symbol} of the canonical code of the lengths."""
    counts = [0] * 16
    for length in lengths:
        counts[length] += 1
    counts[0] = 0
    following, code = [0] * 16, 0
    for bits in range(1, 16):
        code = (code + counts[bits - 1]) << 1
        following[bits] = code
    table = {}
    for symbol, length in enumerate(lengths):
        if length:
            table[(length, following[length])] = symbol
            following[length] += 1
    return table


def decode(bits, table):
    code = length = 0
    while True:
        code = (code << 1) | bits.take(1)
        length += 1
        if (length, code) in table:
            return table[(length, code)]
        if length > 15:
            raise ValueError("no such code")


def dynamic_tables(bits):
    literals = bits.take(5) + 257
    distances = bits.take(5) + 1
    lengths_of_lengths = [0] * 19
    for i in range(bits.take(4) + 4):
        lengths_of_lengths[LENGTH_ORDER[i]] = bits.take(3)
    table = canonical(lengths_of_lengths)
    lengths = []
    while len(lengths) < literals + distances:
        symbol = decode(bits, table)
        if symbol < 16:
            lengths.append(symbol)
        elif symbol == 16:
            lengths += [lengths[-1]] * (3 + bits.take(2))
        elif symbol == 17:
            lengths += [0] * (3 + bits.take(3))
        else:
            lengths += [0] * (11 + bits.take(7))
    return canonical(lengths[:literals]), canonical(lengths[literals:])


def trace(data, with_symbols=False):
    """(block types, matches) of a raw Deflate stream; with_symbols, each
    match is (length, distance, its length symbol)."""
    bits = Bits(data)
    types, matches = [], []
    while True:
        final, kind = bits.take(1), bits.take(2)
        types.append(kind)
        if kind == 0:
            bits.place = (bits.place + 7) & ~7
            bits.place += 32 + 8 * bits.take(16)
        else:
            if kind == 1:
                literals = canonical([8] * 144 + [9] * 112 + [7] * 24 + [8] * 8)
                distances = canonical([5] * 32)
            else:
                literals, distances = dynamic_tables(bits)
            while True:
                symbol = decode(bits, literals)
                if symbol == 256:
                    break
                if symbol > 256:
                    code = symbol - 257
                    length = LENGTH_BASE[code] + bits.take(LENGTH_EXTRA[code])
                    distance_code = decode(bits, distances)
                    distance = DISTANCE_BASE[distance_code] + bits.take(DISTANCE_EXTRA[distance_code])
                    matches.append((length, distance, symbol) if with_symbols else (length, distance))
        if final:
            return types, matches
