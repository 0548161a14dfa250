# Names no catalogue line can hold, made here: a blank, a tab, a colon.
printf u >'up/My Upload.zip'
printf t >"up/tab$(printf '\t')name.zip"
printf c >'up/a:b.zip'
touch -d '1990-07-29 12:00:00' up/*
