# 8 KiB of pseudo-random bytes behind a first AVAIL line, the same on every
# run. Ctrl-Z (26) would end the text at once, so it is left out.
awk 'BEGIN { x = 1; for (i = 0; i < 8192; i++) { x = (x * 75 + 74) % 65537; b = x % 256; if (b == 26) b = 27; printf "%c", b } }' >>QELT.CFG
