printf '%s' 'CREATE TABLE T ( a INTEGER ) ;
INSERT INTO T VALUES FROM ( 1 ) ;
SHOW T ;
X <- T + T ;' > prep.txt
