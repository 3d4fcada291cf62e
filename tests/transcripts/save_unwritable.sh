mkdir d.txt
printf 'keep\n' > d.txt/keep
