printf 'CREATE TABLE A ( a INTEGER ) ;\nSAVE r ;\nCREATE TABLE B ( b INTEGER ) ;\n' > r.txt
