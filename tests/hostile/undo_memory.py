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
LARGE = b"L <- D4 * D3 ;"


def limited(megabytes):
    if SANITIZED:
        raise Skipped("a sanitizer build reserves far more address space than it uses")
    if PRLIMIT is None:
        raise Skipped("no --prlimit was given")
    return [PRLIMIT, f"--as={megabytes << 20}", "--"]


@case("under a 1 GB address space, eight closed products leave room for a large statement")
def _():
    with scratch() as directory:
        terminal = Terminal(directory, wrapper=limited(1024))
        try:
            for line in BUILD + CLOSED_PRODUCTS:
                answer = terminal.say(line)
                if NO_MEMORY in answer:
                    raise CaseFailure(f"{line!r} was refused: {answer[-200:]!r}")
            answer = terminal.say(LARGE)
            if NO_MEMORY in answer:
                raise CaseFailure(f"the large statement was refused for memory UNDO holds")
            answer = terminal.say(b"UNDO ;")
            if b"Taken back: " + LARGE not in answer or b"further back: older ones were let go " \
                    b"for memory." not in answer:
                raise CaseFailure(f"UNDO answered {answer[-300:]!r}")
        finally:
            status = terminal.close()
        if status != 0:
            raise CaseFailure(f"exit status {status}")


finish()
