#pragma once

#include <string_view>

#include "parser/session.h"

// The SQL script of a save file, on out(), as one transaction (BEGIN; to COMMIT;): the
// session's relations first (those every run starts with), then each line of the file in
// order, run as OPEN would run it: CREATE TABLE as a table with its key, INSERT INTO as an
// INSERT, an assignment as a table made from its query, SHOW as a query, CLOSE as DROP TABLE.
// What SQL has no statement for, and a statement that fails, is an SQL comment saying why, by
// the line's number; after a statement that would end the replay, the rest of the file is a
// comment too. The relations' own output is not shown.
// 0, or the error (an errno value) of a file that cannot be read, with nothing written.
int writeSqlScript(std::string_view path, Session& session);
