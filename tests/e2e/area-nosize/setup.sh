truncate -s 123456 files/GAME.ZIP
touch -d "2001-12-31 23:59:58" files/GAME.ZIP
