# The example board of the repository, as `make demo` runs it.
cp -r "$(dirname "$0")/../../../examples/board/." .
# The files' dates as every case has them: the JSON listing shows them.
find . -exec touch -h -d "1990-07-29 12:00:00" {} +
