ln -s avail.txt avail.ans
