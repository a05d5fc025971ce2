Scale K
4. T
3 F
5.
2.   
