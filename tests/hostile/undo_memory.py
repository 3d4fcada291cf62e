"""UNDO at a terminal under an address-space limit: what it keeps of closed products is its share
of the smallest limit, and it gives that back as a statement needs it, so that no statement is
refused for memory that only UNDO holds; UNDO then says how far back it still reaches."""

from hostile import PRLIMIT, SANITIZED, CaseFailure, Skipped, Terminal, case, finish, scratch

NO_MEMORY = b"Failure to compute: there is not enough memory for this statement."
# D4 * D3 is 10,000,000 tuples of seven columns, about 100 MB.
BUILD = ([b"CREATE TABLE D ( d INTEGER ) ;"] +
         [b"INSERT INTO D VALUES FROM ( %d ) ;" % i for i in range(10)] +
         [b"D2 <- rename ( d1 d2 ) ( D * D ) ;",
          b"D3 <- rename ( e1 e2 e3 ) ( D2 * D ) ;",
          b"D4 <- rename ( f1 f2 f3 f4 ) ( D2 * D2 ) ;"])
CLOSED_PRODUCTS = [b"P <- D4 * D3 ;", b"CLOSE P ;"] * 8
LARGE = [b"L%d <- D4 * D3 ;" % i for i in range(8)]


def limited(megabytes):
    if SANITIZED:
        raise Skipped("a sanitizer build reserves far more address space than it uses")
    if PRLIMIT is None:
        raise Skipped("no --prlimit was given")
    return [PRLIMIT, f"--as={megabytes << 20}", "--"]


def large_ones_stored(before):
    """How many of LARGE a run stores, one after another, under a 1 GB address space, after the
    lines `before`; and what UNDO then answers."""
    with scratch() as directory:
        terminal = Terminal(directory, wrapper=limited(1024))
        try:
            for line in BUILD + before:
                answer = terminal.say(line)
                if NO_MEMORY in answer:
                    raise CaseFailure(f"{line!r} was refused: {answer[-200:]!r}")
            stored = sum(NO_MEMORY not in terminal.say(line) for line in LARGE)
            undone = terminal.say(b"UNDO ;")
        finally:
            status = terminal.close()
        if status != 0:
            raise CaseFailure(f"exit status {status}")
        return stored, undone


@case("under a 1 GB address space, closed products leave as much room as none")
def _():
    alone, _ = large_ones_stored([])
    if not 0 < alone < len(LARGE):
        raise CaseFailure(f"{alone} of {len(LARGE)} large statements fit alone")
    after, undone = large_ones_stored(CLOSED_PRODUCTS)
    if after != alone:
        raise CaseFailure(f"{after} large statements fit after eight closed products, {alone} "
                          f"without them")
    if b"Taken back: " + LARGE[after - 1] not in undone or \
            b"further back: older ones were let go for memory." not in undone:
        raise CaseFailure(f"UNDO answered {undone[-300:]!r}")


finish()
