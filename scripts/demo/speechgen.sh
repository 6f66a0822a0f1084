# speechgen: a speech of three sentences, the answer given on standard input.
set -e
echo '$ echo 3 | speechgen'
echo 3 | "$BIN/speechgen"
