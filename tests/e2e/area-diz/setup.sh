# Makes the case's archives in the run directory (zip and tar.gz, with
# Python's own writers), dated like the rest of the input.
set -euo pipefail
python3 - <<'PY'
import io, tarfile, zipfile

def zip_of(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(zipfile.ZipInfo(name, (1990, 7, 29, 12, 0, 0)), data)

def tgz_of(path, members):
    with tarfile.open(path, "w:gz") as t:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = 649252800
            t.addfile(info, io.BytesIO(data))

zip_of("up/GAME.ZIP", [
    ("GAME.EXE", b"MZ" + bytes(100)),
    ("file_id.diz", b"\x1b[1;33m\xc9\xcd\xbb Space game \x1b[0mv1.0  \r\n"
                    b"  for two players\r\n\r\n  \x84 by Someone\r\n\x1a junk"),
])
tgz_of("up/DOCS.TGZ", [("DESC.SDI", b"Documents, in a tar.gz\n")])
zip_of("up/NESTED.ZIP", [("DIR/FILE_ID.DIZ", b"Not at the top\r\n")])
# The description behind more entries than the search looks at.
zip_of("up/MANY.ZIP", [("F%05d.TXT" % i, b"x") for i in range(2048)] +
       [("FILE_ID.DIZ", b"Too far down\r\n")])
with open("up/NOTE.ZIP", "wb") as f:
    f.write(b"FILE_ID.DIZ: a text file, not an archive\r\n")
PY
touch -d '1990-07-29 12:00:00' up/*
