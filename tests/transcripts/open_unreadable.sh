mkdir dir.txt
: > empty.txt
