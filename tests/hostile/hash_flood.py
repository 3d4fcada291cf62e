"""Values crafted to collide in the tuple index: union, difference and || over them must cost
about what they cost over random values, and give the same results in the same order, run
after run.

The crafted values all share one hash under the index's former hash, whose seed was a fixed
constant: 16-byte cells whose second word cancels what the first made of the state, so that the
last mixing step always sees the same word."""

import random

from hostile import SANITIZED, CaseFailure, case, display, finish, run

MASK = (1 << 64) - 1
FIXED_SEED = 0x243F6A8885A308D3
WHITE_SPACE = set(b" \t\n\v\f\r")  # would split the value's token
COUNT = 180_000


def mix(a, b):
    product = a * b
    return (product & MASK) ^ (product >> 64)


def state_before_last_word(first_word):
    """The former hash of a 16-byte cell, up to its last step: mix(state ^ last word, ...)."""
    state = mix(FIXED_SEED ^ 16, 0x9E3779B97F4A7C15)
    return mix(state ^ first_word, 0xBF58476D1CE4E5B9)


def crafted(count):
    """`count` distinct 16-byte values whose former hashes are all equal."""
    target = 0x5A5A5A5A5A5A5A5A
    values, n = [], 0
    while len(values) < count:
        head = b"k%07d" % n
        n += 1
        tail = (state_before_last_word(int.from_bytes(head, "little")) ^ target).to_bytes(8, "little")
        if not WHITE_SPACE.intersection(tail):
            values.append(head + tail)
    return values


def random_like(count, chooser):
    """`count` distinct values of the same shape with random tails."""
    allowed = bytes(b for b in range(256) if b not in WHITE_SPACE)
    return [b"k%07d" % n + bytes(chooser.choice(allowed) for _ in range(8)) for n in range(count)]


def session(values):
    """A and B share a third of the values; U, D and S are their union, difference and a ||."""
    third = len(values) // 3
    a, b = values[:2 * third], values[third:]
    lines = [b"CREATE TABLE A ( v VARCHAR(20) ) ;", b"CREATE TABLE B ( v VARCHAR(20) ) ;"]
    lines += [b'INSERT INTO A VALUES FROM ( "%s" ) ;' % v for v in a]
    lines += [b'INSERT INTO B VALUES FROM ( "%s" ) ;' % v for v in b]
    lines += [b"U <- A + B ;", b"D <- A - B ;", b'S <- select ( v != "x" || v != "y" ) U ;',
              b"SHOW U ;", b"SHOW D ;", b"SHOW S ;"]
    expected = [display(b"U", (b"v", b"VARCHAR(20)", a + values[2 * third:])),
                display(b"D", (b"v", b"VARCHAR(20)", a[:third])),
                display(b"S", (b"v", b"VARCHAR(20)", a + values[2 * third:]))]
    return lines, expected


def timed(values):
    lines, expected = session(values)
    result = run(lines)
    shown = result.answers()[-3:]
    for answer, wanted, name in zip(shown, expected, "UDS"):
        if not answer.endswith(wanted):
            raise CaseFailure(f"{name} is not its operands' tuples in their order")
    return result.seconds, result.stdout


@case(f"union, difference and || over {COUNT} values crafted to collide cost what random ones do")
def _():
    values = crafted(COUNT)
    random_seconds, _ = timed(random_like(COUNT, random.Random(13)))
    crafted_seconds, first_output = timed(values)
    _, second_output = timed(values)
    print(f"     random values {random_seconds:.2f} s, crafted {crafted_seconds:.2f} s")
    if first_output != second_output:
        raise CaseFailure("two runs over the same values printed different outputs")
    bound = 5 * random_seconds + 1  # room for a busy machine
    if crafted_seconds > bound:
        raise CaseFailure(f"crafted values took {crafted_seconds:.1f} s, over {bound:.1f} s")


finish()
