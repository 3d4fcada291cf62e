printf 'CREATE TABLE T ( a INTEGER ) ;\nbogus line ;\nSHOW T ;\n' > bad.txt
