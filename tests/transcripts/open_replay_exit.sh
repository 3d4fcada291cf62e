printf 'CREATE TABLE T ( a INTEGER ) ;\nEXIT ;\nSHOW T ;\n' > ex.txt
