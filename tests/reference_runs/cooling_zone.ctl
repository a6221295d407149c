DSET ^cooling_zone.dat                                                                
TITLE KOSA demo simulation
OPTIONS sequential
UNDEF -9.99E33
XDEF  22 LINEAR    0.25000   0.50000
YDEF 1 LINEAR 1.0 1.0
ZDEF  14 levels
     0.100
     0.300
     0.500
     0.700
     0.900
     1.100
     1.300
     1.500
     1.700
     1.900
     2.100
     2.300
     2.500
     2.700
TDEF     4 LINEAR 00:00Z01JAN2000   1mn
VARS    8
u   14 00   horizontal velocity
up  14 00   pert horizontal velocity
w   14 00   vertical velocity
th  14 00   potential temperature
thp  14 00   pert potential temperature
pi  14 00   ndim pressure
pip  14 00  pert ndim pressure
ppmb  14 00  pert pressure in millibars
ENDVARS
