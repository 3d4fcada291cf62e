printf 'keep\n' > a
printf 'keep\n' > a.txt
printf 'SHOW Food ;\n' > x
printf 'SHOW Food ;\n' > x.txt
