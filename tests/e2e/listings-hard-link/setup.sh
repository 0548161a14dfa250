ln avail.txt avail.ans
