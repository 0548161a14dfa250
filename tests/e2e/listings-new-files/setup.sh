# The run's clock stands at 1990-08-15 09:30:00 (the clock file). Dates from
# that day back to 40 days before, and two on each edge of a whole day.
touch -d '1990-08-15 08:00:00' files/util/ARJ241.EXE   # today
touch -d '1990-08-14 23:59:58' files/util/PKZ110.EXE   # 1 day before
touch -d '1990-08-08 00:00:00' files/util/LHA213.EXE   # 7 days
touch -d '1990-08-07 23:59:58' files/util/ZOO210.EXE   # 8 days
touch -d '1990-07-16 00:00:00' files/games/DOOM.ZIP    # 30 days
touch -d '1990-07-15 23:59:58' files/games/TETRIS.ZIP  # 31 days
touch -d '1990-07-06 12:00:00' files/games/CHESS.ZIP   # 40 days
touch -d '1990-07-10 12:00:00' files/docs/FAQ.TXT      # 36 days
rm lists/.keep
case $QELT_E2E_ROW in
  days0) days=0 ;;
  days7) days=7 ;;
  days30) days=30 ;;
  none)
    # Nothing from today: the new-files listing is its frame alone.
    days=0
    touch -d '1990-08-14 12:00:00' files/util/ARJ241.EXE
    ;;
esac
sed -i "s/^NEWDAYS, 7/NEWDAYS, $days/" QELT.CFG
