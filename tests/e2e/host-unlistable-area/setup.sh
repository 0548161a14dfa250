# The area may be searched but not listed (mode 0311), and qelt runs as an
# unprivileged user who owns the board: the owner's own bits let it write
# there, so a directory taken for empty would cost the catalogue every line.
# Handing the run to that user needs root.
[ "$(id -u)" -eq 0 ] || { echo "skipped: handing the run to another user needs root"; exit 77; }
setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null ||
  { echo "skipped: setpriv cannot hand the run to nobody here"; exit 77; }
chmod 0711 ..
chown -R nobody:nogroup .
chmod 0311 locked
# Row "reads": the area is only read, so it takes no lock and the search of
# the directory meets the refusal; row "writes": its lock meets it first.
if [ "$QELT_E2E_ROW" = reads ]; then
  sed -i 's|/K/W|/M|' QELT.CFG
fi
