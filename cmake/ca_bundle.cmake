# cmake -DSOURCE_DIR=<folder> -DOUTPUT=<file> -P ca_bundle.cmake
# Writes every *.crt of SOURCE_DIR, in name order, into the PEM file OUTPUT.
file(GLOB roots ${SOURCE_DIR}/*.crt)
list(SORT roots)
file(WRITE ${OUTPUT}.tmp "")
foreach(f ${roots})
  file(READ ${f} content)
  string(STRIP "${content}" content)
  file(APPEND ${OUTPUT}.tmp "${content}\n")
endforeach()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
