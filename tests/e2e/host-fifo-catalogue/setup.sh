rm -f area/FILES.BBS
mkfifo area/FILES.BBS
