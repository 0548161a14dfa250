mkfifo avail.ans
