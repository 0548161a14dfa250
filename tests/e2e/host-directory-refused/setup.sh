# The board belongs to an unprivileged user, who may write the catalogue but
# not the directory it stands in, where its replacement would be made.
# Handing the run to that user needs root.
[ "$(id -u)" -eq 0 ] || exit 77
setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null || exit 77
chmod 0711 ..
chown -R nobody:nogroup .
chown root:root games
chmod 0755 games
