#!/bin/sh
# The floor the database export is measured against: sqlite3's own .import of the CSV files of the
# same sample (duzavuru-batch --out DIR) into a new database FILE, followed by the indexes the
# export builds for the same queries. Pair it with `duzavuru-batch ... --sqlite FILE`.
#   bench/sqlite_import_floor.sh DIR FILE
set -eu
dir=$1
db=$2
rm -f "$db"
sqlite3 "$db" <<SQL
PRAGMA journal_mode=OFF;
PRAGMA synchronous=OFF;
.mode csv
.import $dir/houses.csv houses
.import $dir/persons.csv persons
.import $dir/families.csv families
.import $dir/children.csv children
BEGIN;
CREATE INDEX persons_house ON persons(house);
CREATE INDEX persons_natal_person ON persons(natal_person) WHERE natal_person <> '0';
CREATE INDEX houses_main_house ON houses(main_house) WHERE main_house <> '0';
CREATE INDEX houses_name_holder ON houses(name_holder);
CREATE INDEX families_house ON families(house);
CREATE INDEX families_husband ON families(husband);
CREATE INDEX families_wife ON families(wife);
CREATE INDEX children_child ON children(child);
COMMIT;
SQL
