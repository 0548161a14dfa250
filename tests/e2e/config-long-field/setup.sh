# A HEADER text of 40,000 characters.
head -c 40000 /dev/zero | tr '\0' 'x' >>QELT.CFG
printf '\r\nAREA, Games, games\\, /M\r\n' >>QELT.CFG
