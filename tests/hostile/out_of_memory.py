"""Every allocation failing from some point of a run on, for every point from the first
allocation of the program to its last: the run ends cleanly, with status 0 or 1 and nothing on
standard error, never aborts or hangs; where the memory gave out is told with the memory
message."""

import os
from concurrent.futures import ThreadPoolExecutor

from hostile import SANITIZED, CaseFailure, Skipped, case, finish, run, scratch, with_faults

SESSION = [b"CREATE TABLE T ( a INTEGER , b VARCHAR(8) ) PRIMARY KEY ( a ) ;",
           b'INSERT INTO T VALUES FROM ( 1 , "x" ) ;',
           b'INSERT INTO T VALUES FROM ( 2 , "y" ) ;',
           b'S <- select ( a == "1" ) T ;',
           b"SHOW S ;",
           b"U <- T + S ;",
           b"SHOW ( T * Food ) ;",
           b"SAVE db ;",
           b"OPEN db ;",
           b"P <- project ( b ) T ;",
           b"SHOW T ;"]
WORKERS = max(2, min(8, len(os.sched_getaffinity(0))))


def failing_from(first):
    with scratch() as directory:
        try:
            run(SESSION, directory=directory, statuses=(0, 1),
                env=with_faults(f"malloc,,{first}+,ENOMEM"))
        except CaseFailure as failure:
            return f"from allocation {first} on: {failure}"
    return None


@case("allocations failing from any point of a run on end it cleanly with status 0 or 1")
def _():
    if SANITIZED:
        raise Skipped("a sanitizer's allocator cannot be made to fail")
    with scratch() as directory:
        report = os.path.join(directory, "report")
        run(SESSION, directory=directory, env=with_faults("malloc,,1+,count", report=report))
        with open(report) as counted:
            allocations = int(counted.read())
    with ThreadPoolExecutor(max_workers=WORKERS) as pool:
        problems = [p for p in pool.map(failing_from, range(1, allocations + 2)) if p]
    print(f"     {allocations + 1} starting points")
    if problems:
        raise CaseFailure("; ".join(problems[:3]) + f" ({len(problems)} in all)")


finish()
