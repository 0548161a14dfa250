# Sizes of 4, 8, 9 and 10 digits (sparse), and the dates 5 Jan 1980 and
# 31 Dec 2001 beside the harness's 29 Jul 1990.
truncate -s 1234 games/GAME.ZIP
truncate -s 12345678 games/old.arc
truncate -s 123456789 games/BIG.LZH
truncate -s 3000000000 games/HUGE.ISO
truncate -s 77 utils/TOOL.ZIP
touch -d '1990-07-29 12:00:00' games/GAME.ZIP games/HUGE.ISO utils/TOOL.ZIP
touch -d '1980-01-05 10:00:00' games/old.arc
touch -d '2001-12-31 23:59:58' games/BIG.LZH
