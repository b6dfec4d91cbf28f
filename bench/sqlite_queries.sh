#!/bin/sh
# The look-ups users make of the database, each timed by sqlite3 (.timer on), on a database the
# batch tool wrote (--sqlite FILE). X is a person; the default, 3, is the first founder of the full
# sample (100 founding houses from 1450) with descendants.
#   bench/sqlite_queries.sh FILE [X]
set -eu
db=$1
x=${2:-3}
sqlite3 "$db" <<SQL
.timer on
SELECT father, mother FROM parents WHERE person = $x * 1000;
SELECT wife FROM families WHERE husband = $x UNION SELECT husband FROM families WHERE wife = $x;
SELECT c.child FROM families f JOIN children c ON c.family = f.family
 WHERE f.husband = $x AND f.wife = $x + 1 ORDER BY c."order";
SELECT count(*) FROM persons WHERE house = 2;
SELECT count(*) FROM houses WHERE main_house = 2;
SELECT count(*) FROM persons WHERE natal_person = $x * 1000;
SELECT count(*) FROM register WHERE death BETWEEN '1900-01-01' AND '1900-12-31';
PRAGMA temp_store = MEMORY;
PRAGMA mmap_size = 2147483648;
WITH RECURSIVE d(p) AS (SELECT $x UNION SELECT o.child FROM d JOIN offspring o ON o.parent = d.p ORDER BY 1)
SELECT count(*) - 1 FROM d;
WITH RECURSIVE d(p) AS (SELECT $x
  UNION SELECT c.child FROM d JOIN families f ON f.husband = d.p JOIN children c ON c.family = f.family
  UNION SELECT c.child FROM d JOIN families f ON f.wife = d.p JOIN children c ON c.family = f.family
  ORDER BY 1)
SELECT count(*) - 1 FROM d;
SQL
