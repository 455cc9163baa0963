/* A test image for korvante: shows how its argument string arrived. */
say 'ARGUMENTS' arg() '<'arg(1)'>'
return 7
