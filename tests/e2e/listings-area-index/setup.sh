# 100 areas, all on one empty catalogue
for n in $(seq 1 100); do printf 'AREA, Area number %d, one\\,\r\n' "$n"; done >>QELT.CFG
