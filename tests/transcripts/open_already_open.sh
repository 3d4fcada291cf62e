printf '%s' 'CREATE TABLE S ( a INTEGER ) ;
OPEN self ;
INSERT INTO S VALUES FROM ( 1 ) ;
OPEN ./self ;
' > self.txt
printf '%s' 'CREATE TABLE A ( a INTEGER ) ;
OPEN b ;
' > a.txt
printf '%s' 'CREATE TABLE B ( b INTEGER ) ;
OPEN a ;
INSERT INTO A VALUES FROM ( 2 ) ;
' > b.txt
