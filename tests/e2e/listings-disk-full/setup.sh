# A catalogue of 300 long remark lines: each listing would pass 64 KiB.
mkdir -p area
for i in $(seq 300); do
  printf '; remark %03d %s\r\n' "$i" "$(printf '%0200d' 0)"
done >area/FILES.BBS
