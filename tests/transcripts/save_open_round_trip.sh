printf '\r\nCREATE TABLE C ( c INTEGER ) ;\r\n\nSHOW C ;\r\n' > crlf.txt
