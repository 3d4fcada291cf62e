mkdir keep
printf 'old\n' > keep/db.txt
ln -s keep/db.txt link.txt
