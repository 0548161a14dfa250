s/^qelt [0-9][0-9.]*$/qelt VERSION/
