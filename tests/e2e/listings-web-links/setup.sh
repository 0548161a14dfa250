# Two areas named by absolute paths: one inside the board's root, one
# outside it. qelt runs in root/ (see wrap).
printf 'AREA, Inside by an absolute path, %s/root/areas/inside/, /M\r\n' "$PWD" >>root/QELT.CFG
printf 'AREA, Elsewhere by an absolute path, %s/elsewhere/, /M\r\n' "$PWD" >>root/QELT.CFG
